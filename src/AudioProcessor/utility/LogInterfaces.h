#pragma once

#include <cstdarg>
#include <string>

// The three roles of logging: a manager that takes every call, a formatter
// that turns one call into one line, and writers that carry the line on.

class ILogWritter;

class ILogManager {
public:
    virtual ~ILogManager() = default;
    // Registers a writer, not owned. Adding one that is already there changes nothing.
    virtual void addWriter(ILogWritter* writer) = 0;
    // Formats one call once and hands the line to every writer.
    virtual void log(const char* file, int line, const char* format, va_list args) = 0;
};

class ILogWritter {
public:
    virtual ~ILogWritter() = default;
    virtual void write(const std::string& line) = 0;
};

class ILogFormatter {
public:
    virtual ~ILogFormatter() = default;
    virtual std::string format(const char* file, int line, const char* format, va_list args) = 0;
};
