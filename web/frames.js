// The frames of the picture stream, read from its bytes as they come: each
// frame is a head's length and a body's length (4 bytes each, big-endian),
// the head (JSON) and the body (the layers' pictures, one after another in
// the order of the head's layers). A frame of two zero lengths only keeps
// the stream alive.
const kPrefix = 8;
const text = new TextDecoder();

export class FrameReader {
  constructor() {
    this.buffer = new Uint8Array(1 << 16);
    this.length = 0;  // bytes of `buffer` not yet read as frames
  }

  // The whole frames `chunk` completes, in order: each its head (null for a
  // frame that carries nothing), every layer of it given its bytes as `data`.
  push(chunk) {
    this.keep(chunk);
    const frames = [];
    const view = new DataView(this.buffer.buffer);
    let at = 0;
    while (this.length - at >= kPrefix) {
      const headLength = view.getUint32(at);
      const bodyLength = view.getUint32(at + 4);
      const end = at + kPrefix + headLength + bodyLength;
      if (end > this.length) break;
      frames.push(headLength ? frame(this.buffer, at + kPrefix, headLength, bodyLength) : null);
      at = end;
    }
    this.buffer.copyWithin(0, at, this.length);
    this.length -= at;
    return frames;
  }

  keep(chunk) {
    if (this.length + chunk.length > this.buffer.length) {
      let size = this.buffer.length;
      while (size < this.length + chunk.length) size *= 2;
      const larger = new Uint8Array(size);
      larger.set(this.buffer.subarray(0, this.length));
      this.buffer = larger;
    }
    this.buffer.set(chunk, this.length);
    this.length += chunk.length;
  }
}

function frame(buffer, at, headLength, bodyLength) {
  const head = JSON.parse(text.decode(buffer.subarray(at, at + headLength)));
  // A copy: the reader's buffer is used again for the frames after.
  const body = buffer.slice(at + headLength, at + headLength + bodyLength);
  let offset = 0;
  for (const layer of head.layers || []) {
    layer.data = body.subarray(offset, offset + layer.bytes);
    offset += layer.bytes;
  }
  return head;
}
