// A unified diff of two texts, line by line, for people to read before a
// change (check --update --diff): the lines of each text split at LF, three
// lines of context, hunks headed "@@ -a,b +c,d @@" as GNU diff heads them.
// The lines are compared as they are; shown, they lose the CRs before their
// LF.
//
// With secrets masked, every line that sets a secret shows "********" for
// its value: a line "key=value" whose key holds "pass" or "key" in any
// letter case (the SIP passwords, "ph1Realm1RegisterPass=", and the like). A
// changed password still shows as a changed line.
#pragma once

#include <string>
#include <string_view>

namespace tollvane {

// What each kind of line of a diff is put between, for a terminal's colours.
struct TDiffStyle {
  std::string_view FileStart, HunkStart, RemovedStart, AddedStart, End;
};

// The diff from `before` to `after` under the headers "--- " `beforeName`
// and "+++ " `afterName`; empty when the texts are equal.
std::string UnifiedDiff(std::string_view before, std::string_view after,
                        std::string_view beforeName, std::string_view afterName, bool maskSecrets,
                        const TDiffStyle& style = {});

// True when `line` ("key=value") sets a secret, as above.
bool SetsSecret(std::string_view line);

}  // namespace tollvane
