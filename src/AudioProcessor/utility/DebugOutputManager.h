#pragma once

#include <cstddef>
#include <set>

#include "src/AudioProcessor/utility/DefaultLogFormatter.h"
#include "src/AudioProcessor/utility/JuceLogWritter.h"
#include "src/AudioProcessor/utility/LogInterfaces.h"

// The log manager: one formatter, and writers kept as a set ordered by
// address, so each is called once per line. Its own writer, which hands
// lines to the application frame's logger, is registered from the start.
// The writer set changes only while the manager is set up, so logging takes
// no lock; registered writers are not owned and never deleted here.
class DebugOutputManager : public ILogManager {
public:
    explicit DebugOutputManager(zorv::LogContext context = zorv::LogContext::system());
    ~DebugOutputManager() override = default;
    DebugOutputManager(const DebugOutputManager&) = delete;
    DebugOutputManager& operator=(const DebugOutputManager&) = delete;

    void addWriter(ILogWritter* writer) override;
    // A writer that throws is skipped; the others still get the line.
    __attribute__((format(printf, 4, 0)))
    void log(const char* file, int line, const char* format, va_list args) override;

    std::size_t writerCount() const { return writers_.size(); }

private:
    DefaultLogFormatter formatter_;
    std::set<ILogWritter*> writers_;
    JuceLogWritter juceWriter_;
};
