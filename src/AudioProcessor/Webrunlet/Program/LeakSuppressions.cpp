// Sanitizer builds only. GTK, fontconfig, D-Bus and the accessibility bridge
// keep process-wide caches they never free; the leak checker reports them
// when the program ends, and its report would end a clean quit with a
// signal. Allocations made through these libraries are left out of the
// report. Our own allocations keep their frames (the sanitizer build keeps
// frame pointers) and are still checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libatk-bridge-2.0.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libjavascriptcoregtk-4.0.so\n"
           "leak:libwebkit2gtk-4.0.so\n";
}
