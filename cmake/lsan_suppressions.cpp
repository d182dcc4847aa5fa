// Linked into every executable of a sanitizer build (PANEL_SANITIZE): the
// leaks LeakSanitizer should not report. Only libraries' own allocations
// that they keep for the life of the process belong here; the project's
// code stays unsuppressed.
extern "C" const char* __lsan_default_suppressions();  // NOLINT(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_options();       // NOLINT(bugprone-reserved-identifier)

extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  // fontconfig's configuration, read once at its first use and never freed.
  return "leak:libfontconfig.so\n";
}

extern "C" const char* __lsan_default_options() {  // NOLINT(bugprone-reserved-identifier)
  // A suppressed leak is no finding: the list of suppressions used would
  // only add lines to what a command prints on standard error, which the
  // tests read.
  return "print_suppressions=0";
}
