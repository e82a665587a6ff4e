// The steps language of the console host and the screenshots of a run
// without steps: what the program runs once its sheet is open.
#pragma once

#include <string>

namespace console_host {

class Host;
class Sheet;

// Runs the steps of `stepsFile` on `sheet`, one a line; a screenshot step
// writes into `screenshots`. The exit code: kExitUsage for an unknown step
// or key or a step without its number, kExitUnreadableFile when the file
// cannot be read, else kExitOk.
int RunSteps(Host& host, Sheet& sheet, const std::string& stepsFile,
             const std::string& screenshots);
// Selects every page in turn (Next in a wizard), waits until it is idle and
// grabs the sheet into `folder`, naming each shot in the report.
void ShootEveryPage(Host& host, Sheet& sheet, const std::string& folder);

} // namespace console_host
