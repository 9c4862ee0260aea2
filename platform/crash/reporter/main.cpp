// zorv-crash-reporter --mode PlugIn|WebView --folder DUMP_FOLDER --record NAME.dmp [--daw NAME]
//
// Started by the crash handler of a crashed program and waited for. Sends
// the crash record to the crash-report service and tells the user what
// became of it. Exit status: 0 when the report was sent, 1 when not, 2 for
// a wrong command line.
#include <iostream>
#include <string>
#include <string_view>

#include "platform/crash/report/Reporter.h"
#include "platform/crash/reporter/MessageBox.h"
#include "platform/shell/SystemOpener.h"

namespace {

bool parseArguments(int argc, char** argv, zorv::crash::ReporterRequest& request) {
    bool haveMode = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--mode") {
            if (value != "PlugIn" && value != "WebView")
                return false;
            request.mode = value == "PlugIn" ? zorv::crash::ReportMode::plugIn : zorv::crash::ReportMode::webView;
            haveMode = true;
        } else if (option == "--folder") {
            request.dumpFolder = value;
        } else if (option == "--record") {
            request.recordName = value;
        } else if (option == "--daw") {
            request.daw = value;
        } else {
            return false;
        }
    }
    return haveMode && argc % 2 == 1 && !request.dumpFolder.empty();
}

}  // namespace

int main(int argc, char** argv) {
    zorv::crash::ReporterRequest request;
    if (!parseArguments(argc, argv, request)) {
        std::cerr << "usage: zorv-crash-reporter --mode PlugIn|WebView --folder DUMP_FOLDER --record NAME.dmp"
                     " [--daw NAME]\n";
        return 2;
    }
    zorv::crash::ReporterServices services = zorv::crash::systemServices();
    services.show = &zorv::crash::showMessage;
    services.openFolder = [](const std::string& folder) {
        zorv::shell::openWithSystem(folder, [](const std::string& reason) {
            std::cerr << "zorv-crash-reporter: the dump folder does not open: " << reason << '\n';
        });
    };
    const auto result = zorv::crash::runReporter(request, services);
    return result.outcome == zorv::crash::ReportOutcome::sent ? 0 : 1;
}
