#pragma once

#include <string>
#include <vector>

namespace cli {

// The one description of clipforge-cli's command line: `--help` prints it and the
// build writes it into the manual page, so the two cannot say different things.
struct UsageOption {
    const char* names;     // "--jobs", or "--help, -h"
    const char* argument;  // "N", "FILE...", or empty
    const char* text;      // one paragraph
};
struct UsageTerm {
    const char* term;
    const char* text;
};

const std::vector<const char*>& UsageForms();  // the arguments after the program's name
const std::vector<UsageOption>& UsageOptions();
const std::vector<const char*>& UsageNotes();  // paragraphs
const std::vector<UsageTerm>& UsageEnvironment();
const std::vector<UsageTerm>& UsageExitStatuses();

// What `--help` prints: every part above, wrapped to 80 columns.
std::string HelpText();
// The manual page made of `page`: each line ".\" usage: PART" (PART one of synopsis,
// options, notes, environment, exit-status) becomes that part in roff, under its
// heading. Empty when a part is unknown.
std::string ManualPage(const std::string& page);

}  // namespace cli
