#pragma once
// The window checking its own layout on a real screen, for the check that starts the program
// under a window manager: once the window is maximized it writes the layout report, then makes
// itself 900 x 600 (less on a smaller screen) and reports, maximizes again and reports, and ends
// the program. Beside the report it saves a picture of the window in each state
// (REPORT.maximized.png, ...).

#include <QString>

namespace pulmora {

class TForm1;

// Starts the sequence; the program ends when the last report is written (exit code 0), or
// after `timeoutMs` without a settled window (exit code 3, the file says where it stopped).
void StartLayoutSelfCheck(TForm1& window, const QString& reportFile, int timeoutMs = 30000);

} // namespace pulmora
