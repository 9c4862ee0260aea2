#pragma once

#include <atomic>
#include <string>

namespace juce {
class Component;
}

class IWebview;

// The receiver of what the page sends: its native calls and its page events.
// Both are called on the web view's pipe-handling thread.
class IWebviewDelegate {
public:
    virtual ~IWebviewDelegate() = default;
    // A page event; here the address of a page that finished loading.
    virtual void onWebviewEvent(IWebview* webview, const std::string& text);
    // A native call of the page: the function name and its parameter text, as
    // the page sent them (UTF-8 is not checked). The result is the reply; an
    // empty one is answered too.
    virtual std::string handleNativeCommand(const std::string& name, const std::string& argument);
};

// The web page of the editor: created inside a window, it runs scripts and
// hands the page's native calls to its delegate. Texts are UTF-8.
class IWebview {
public:
    virtual ~IWebview() = default;
    // Shows the page at `pageAddress` as a child of the component's native
    // window. The flag is accepted and not used.
    virtual void create(juce::Component* parent, const std::string& pageAddress, bool flag) = 0;
    virtual void setSize(int width, int height) = 0;
    // Runs a script in the page and answers the empty text at once; the
    // script's result never comes back. Raises zorv::pipe::CPipeException
    // when the page's process cannot be reached. It may wait for the page's
    // process to take the script: never call it on the audio thread.
    virtual std::string evaluateJavaScript(const std::string& script) = 0;
    // The delegate is not owned.
    virtual void setDelegate(IWebviewDelegate* delegate) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual IWebviewDelegate* getDelegate() = 0;
    // Ends the page and everything behind it.
    virtual void Stop() = 0;

    // The way every notification and promise reply runs its script: as
    // evaluateJavaScript, but a page that cannot be reached costs one log
    // line for the first failure of this web view, and nothing after it.
    // True when the script went out.
    bool evaluateJavaScriptQuietly(const std::string& script);

private:
    std::atomic<bool> quietFailureLogged_{false};
};
