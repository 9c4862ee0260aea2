/*
 * Writes the entry line on construction and the exit line on destruction from the same stored
 * pointers.
 */
#include "import/QzModel/ScopeLogger.h"

#include "src/AudioProcessor/utility/QzLog.h"

ScopeLogger::ScopeLogger(const char* file, int line, const char* text) : text(text), file(file), line(line) {
    qzLog(file, line, "-->\t%s", text);
}

ScopeLogger::~ScopeLogger() { qzLog(file, line, "<--\t%s", text); }
