// How the page writes times and key events.

const two = (n) => String(Math.floor(n)).padStart(2, '0');

// Seconds as mm:ss.
export const minutes = (s) => `${two(s / 60)}:${two(s % 60)}`;

// A key event number in decimal and hexadecimal: "65752 (0x100D8)".
export const eventNumber = (id) => `${id} (0x${id.toString(16).toUpperCase()})`;
