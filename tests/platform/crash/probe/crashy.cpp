// libcrashy.so: a library that is not ours and crashes on request.
int* volatile crashy_nowhere = nullptr;

extern "C" __attribute__((visibility("default"))) void crashy_null_write() {
    *static_cast<volatile int*>(crashy_nowhere) = 1;
}
