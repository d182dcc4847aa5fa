// Linked into every executable of the ThreadSanitizer build
// (PANEL_THREAD_SANITIZE): the first data race, or any other report, ends
// the program with a failing status, so that a test that runs into one
// fails, as the other sanitizer build's first report does.
extern "C" const char* __tsan_default_options();  // NOLINT(bugprone-reserved-identifier)

extern "C" const char* __tsan_default_options() {  // NOLINT(bugprone-reserved-identifier)
  return "halt_on_error=1:exitcode=66:second_deadlock_stack=1";
}
