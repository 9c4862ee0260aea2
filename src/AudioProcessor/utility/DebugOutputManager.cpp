/*
 * Turns each log call into one text and hands that same text to every registered writer.
 */
#include "src/AudioProcessor/utility/DebugOutputManager.h"

DebugOutputManager::DebugOutputManager(zorv::LogContext context) : formatter_(context) {
    addWriter(&juceWriter_);
}

void DebugOutputManager::addWriter(ILogWritter* writer) {
    if (writer != nullptr)
        writers_.insert(writer);
}

void DebugOutputManager::log(const char* file, int line, const char* format, va_list args) {
    // Logging never fails towards its caller.
    try {
        // Formatted once, before the loop, because a va_list cannot be walked again after
        // vsnprintf has used it.
        const std::string text = formatter_.format(file, line, format, args);
        for (ILogWritter* writer : writers_) {
            try {
                writer->write(text);
            } catch (...) {
            }
        }
    } catch (...) {
    }
}
