#pragma once

// Marks the entry and the exit of a block of code in the log: "-->\t<text>"
// when made and "<--\t<text>" when destroyed, also when the block is left by
// an exception, both with the file and line where it was made. It keeps the
// pointers it is given: pass a literal or __func__.
class ScopeLogger {
public:
    ScopeLogger(const char* file, int line, const char* text);
    virtual ~ScopeLogger();
    ScopeLogger(const ScopeLogger&) = delete;
    ScopeLogger& operator=(const ScopeLogger&) = delete;

private:
    const char* text;
    const char* file;
    int line;
};

#define QZ_SCOPE_LOG_JOIN2(a, b) a##b
#define QZ_SCOPE_LOG_JOIN(a, b) QZ_SCOPE_LOG_JOIN2(a, b)
// QZ_SCOPE_LOG("CefWebview::Stop"); at the top of a function.
#define QZ_SCOPE_LOG(name) \
    ScopeLogger QZ_SCOPE_LOG_JOIN(qzScopeLogger_, __LINE__)(__FILE__, __LINE__, name)
