// Built into the test programs of the AddressSanitizer build. The toolkit
// libraries have no frame pointers, so the quick unwinder stops at their first
// frame and every allocation made through GLib looks alike. The full unwinder
// records whole stacks: tests/lsan.supp can then forgive the toolkit's own
// allocation sites by name while the project's g_malloc and g_object_new leaks
// are still reported.
extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }
