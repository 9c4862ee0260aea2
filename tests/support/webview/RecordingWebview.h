#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "src/AudioProcessor/CefIntegration/IWebview.h"

namespace zorv::test {

// An IWebview without a page: it records every script and what it was
// created with, and can be told to fail like a web view whose sub-process has
// gone (evaluateJavaScript raises CPipeException). Safe to use from several
// threads.
class RecordingWebview : public IWebview {
public:
    void create(juce::Component* parent, const std::string& pageAddress, bool flag) override;
    void setSize(int width, int height) override;
    std::string evaluateJavaScript(const std::string& script) override;
    void setDelegate(IWebviewDelegate* delegate) override;
    void show() override {}
    void hide() override {}
    IWebviewDelegate* getDelegate() override;
    void Stop() override;

    // While set, every script fails (and is not recorded).
    void setThrowing(bool throwing);

    std::vector<std::string> scripts() const;
    void clearScripts();
    std::string pageAddress() const;
    int createCount() const;
    int stopCount() const;

private:
    mutable std::mutex lock_;
    std::vector<std::string> scripts_;
    IWebviewDelegate* delegate_ = nullptr;
    std::string pageAddress_;
    int creates_ = 0;
    int stops_ = 0;
    bool throwing_ = false;
};

}  // namespace zorv::test
