// The sanitizer build's own run-time options. The test presets set them in the environment for
// ctest; these let the application started by hand read the same suppressions, without which
// the first report from a system library (the web engine's, say, when a page's script context
// goes) ends the program with no word but that report. The environment still takes precedence.

extern "C" {
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming): the runtimes look
// these names up.
__attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
    return "print_stacktrace=1:suppressions=\"" VELTRIN_UBSAN_SUPPRESSIONS "\"";
}
__attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "suppressions=\"" VELTRIN_LSAN_SUPPRESSIONS "\":print_suppressions=0";
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
}
