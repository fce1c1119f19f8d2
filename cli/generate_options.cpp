// The command lines of generate and check: their options, help and exit
// statuses, the checks of what they are given, and the call of their run
// (cli/generate_command.cpp). check takes every option of generate.
#include <string>

#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/generate_command.h"

namespace tollvane::cli {

namespace {

// Text for the help only: the constructor hands this table to StatusFooter, while the status
// returned comes from RunGenerate. A new or changed status there needs its row edited here by
// hand. generate -n returns RunCheck's status but still shows this table.
constexpr TExitStatus kGenerateStatuses[] = {
    {kExitClean, "the run ended with \"# Done ! \" and logged nothing else"},
    {kExitMessages, "the run logged messages about its input: rejected lines, existing files"},
    {kExitFailed,
     "the run could not do its job: the template or the MAC list could not be\n"
     "read, the --output-dir does not exist, a bad MAC address in a block list\n"
     "aborted it, a DES device file could not be created, or the files written\n"
     "could not be synced to disk"},
    {kExitChanged,
     "with --detailed-exitcodes: device files were written or updated and\n"
     "nothing else was logged (0 then means nothing changed); 1 where a\n"
     "Ctrl-Z cut the template or the list before other text"},
    {kExitUsage, "a usage error"},
    {kExitWriteFailed, "a device file could not be written (no cipher or RC4; the run went on)"},
    {kExitConfig, "the settings file cannot be used (its path and why, on standard error)"},
    {kExitHangUp,
     "SIGHUP stopped the run: the log ends with \"# Stopped after line N ! \",\n"
     "the files of the lines up to N are written and synced, none after it"},
    {kExitInterrupted, "SIGINT (Ctrl-C) stopped the run, as above; a second one ends it at once"},
    {kExitTerminated, "SIGTERM stopped the run, as above"},
};

// Has the same statuses in the same order as kGenerateStatuses, worded for a run that only would
// write. The failed sync is left out of the kExitFailed row because check puts no device files on
// disk. Keep the two tables in step.
constexpr TExitStatus kCheckStatuses[] = {
    {kExitClean, "the run would log nothing but \"# Done ! \""},
    {kExitMessages, "the run would log messages about its input: rejected lines, existing files"},
    {kExitFailed,
     "the run could not do its job: the template or the MAC list could not be\n"
     "read, the --output-dir does not exist, a bad MAC address in a block list\n"
     "aborted it, or a DES device file could not be created"},
    {kExitChanged,
     "with --detailed-exitcodes: device files would be written or updated and\n"
     "nothing else would be logged; 1 where a Ctrl-Z cut the template or the\n"
     "list before other text"},
    {kExitUsage, "a usage error"},
    {kExitWriteFailed, "a device file could not be written (no cipher or RC4)"},
    {kExitConfig, "the settings file cannot be used (its path and why, on standard error)"},
    {kExitHangUp, "SIGHUP stopped the run after line N (\"# Stopped after line N ! \")"},
    {kExitInterrupted, "SIGINT (Ctrl-C) stopped the run, as above"},
    {kExitTerminated, "SIGTERM stopped the run, as above"},
};

// The workers of -j/--jobs, as a count; throws TUsageError unless it is a
// whole number from 0 to kMostJobs.
constexpr int kMostJobs = 256;
// Takes bare digits only, so a sign or a space is refused. "007" gives 7 and "256" passes, "257"
// fails the range test below, and "1000" fails on its length.
int JobsOf(const std::string& value) {
  int jobs = 0;
  // The empty string must be refused here, as the loop would not run for it. Three digits at most
  // keep the sum at 999 or less, so the int cannot overflow.
  bool number = !value.empty() && value.size() <= 3;
  for (const char c : value) {
    if (c < '0' || c > '9') number = false;
    // For "128" jobs goes 1, 12, 128. Once a character has cleared number it stays false and the
    // sum stands still, so "1x2" ends in the throw below.
    if (number) jobs = jobs * 10 + (c - '0');
  }
  if (!number || jobs > kMostJobs) {
    throw TUsageError{"--jobs: '" + value + "' is not a number of threads from 0 to " +
                      std::to_string(kMostJobs)};
  }
  return jobs;
}

// A command line of generate or check.
class TGenerateCommandLine final : public TCommandLine {
 public:
  // CLI11 keeps references to the members bound here and fills them while parsing. The object must
  // therefore stay alive, at one address, until the command line has been parsed.
  TGenerateCommandLine(CLI::App& command, bool isCheck);

  // Belongs between parsing and Run: it reads what was given on the command line, and it fills in
  // the Method and Workers that Run passes on with options_.
  void CheckOptions() override {
    CheckRequired(command_, {template_, macList_});
    CheckProgressOptions(command_);
    // The false is the same one the constructor gives MethodChoice for the help, so change both
    // together, or the help and the check may name different methods.
    options_.Settings.Method = MethodOf(method_, false);
    // Asks whether the option was given, not whether its text is empty, so an empty value reaches
    // JobsOf and is refused. Without -j, Workers keeps the value TGenerationSettings starts with.
    if (jobs_->count() > 0) options_.Settings.Workers = JobsOf(options_.Jobs);
  }

  int Run() override {
    CheckStandardInput(
        {{"--key-file", &options_.KeyFile}, {"--maclist", &options_.Settings.MacListPath}},
        &options_.Settings.TemplatePath);
    // Either JSON form clashes with --diff. This check and the next throw before RunCheck or
    // RunGenerate is called, so a refused combination leaves the device files untouched.
    if (options_.Diff && (options_.Json || options_.JsonLines)) {
      throw TUsageError{
          "--diff and --json cannot be given together: both print on standard "
          "output"};
    }
    if (options_.LogFile == "-") {
      throw TUsageError{"--log cannot be '-': without --json the log goes to standard output"};
    }
    // Only the exact text "-" means standard input; a file of that name can still be given as
    // "./-".
    options_.Settings.MacListFromStandardInput = options_.Settings.MacListPath == "-";
    // Read as (isCheck_ || dryRun_) ? RunCheck : RunGenerate. This is the one place where generate
    // -n turns into a check.
    return isCheck_ || dryRun_ ? RunCheck(options_) : RunGenerate(options_);
  }

 private:
  // Not owned: the CLI::App must outlive this object, because CheckOptions still uses it.
  CLI::App& command_;
  const bool isCheck_;
  TGenerateOptions options_;
  // Kept as text for CLI11 to write into; CheckOptions turns it into the Method. It starts as the
  // default's name, so MethodOf gets a valid name when --method is absent. The help of --method
  // spells out "des" by hand and must change along with kDefaultMethod.
  std::string method_{MethodRow(kDefaultMethod).Name};
  bool dryRun_ = false;  // generate -n; check never writes
  // These three pointers are set in the constructor and belong to the CLI::App. They are kept so
  // that CheckOptions can ask whether each option was given.
  CLI::Option* template_ = nullptr;
  CLI::Option* macList_ = nullptr;
  CLI::Option* jobs_ = nullptr;
};

// The options generate and check share, in the order of their help.
TGenerateCommandLine::TGenerateCommandLine(CLI::App& command, bool isCheck)
    : command_(command), isCheck_(isCheck) {
  // Must be a reference: CLI11 stores the addresses of its fields, and a local copy would be gone
  // by the time the command line is parsed.
  TGenerationSettings& settings = options_.Settings;
  template_ =
      command.add_option("--template", settings.TemplatePath, "Standard configuration file")
          ->type_name("FILE");
  macList_ =
      command.add_option("--maclist", settings.MacListPath, "MAC list file ('-': standard input)")
          ->type_name("FILE");
  command.add_option("--method", method_, "Encryption of the device files (default des)")
      ->type_name(MethodChoice(false));
  command.add_option("--prefix", settings.FilePrefix, "Text put in front of every file name")
      ->type_name("TEXT");
  command.add_option("--key-file", options_.KeyFile, kKeyFileHelp)->type_name("FILE");
  command.add_flag("-q,--quiet", options_.Quiet,
                   "Print only the log's messages, on standard error");
  command.add_flag("--summary", options_.Summary,
                   "Count the files written (with --update: updated and\n"
                   "unchanged too), lines rejected, files not written and\n"
                   "files existing, on standard error");
  command
      .add_option("--output-dir", settings.OutputFolder,
                  "Folder for the device files (default: the template's\nfolder)")
      ->type_name("DIR");
  // Kept in a variable because --diff, and in check --list-changes and --orphans, are refused by
  // CLI11 without it.
  CLI::Option* update =
      command.add_flag("--update", options_.Update,
                       "Replace device files whose bytes differ, atomically;\nleave equal ones");
  command.add_flag("--json", options_.Json, "Print the result as JSON instead of the log");
  command.add_flag(
      "--json-lines", options_.JsonLines,
      "The same, one line per entry as it is written and\na closing line with the totals");
  CLI::Option* diff =
      command
          .add_flag("--diff", options_.Diff,
                    "With --update: print the diff of each file changed,\npasswords masked; "
                    "the log goes to standard error")
          ->needs(update);
  // Needs --diff, which itself needs --update, so --show-secrets is accepted only with both.
  command
      .add_flag("--show-secrets", options_.ShowSecrets, "With --diff: do not mask the passwords")
      ->needs(diff);
  command
      .add_option("--log", options_.LogFile,
                  "Write the log to FILE, which it replaces at the end\n(0600 when new; never an "
                  "input, a link or another\nuser's file)")
      ->type_name("FILE");
  command.add_flag("--detailed-exitcodes", options_.DetailedExitCodes,
                   "Exit with 3 when device files changed and nothing\nelse was logged");
  AddAccessOptions(command, options_.Access, true);
  AddProgressOptions(command, options_.Progress, true);
  // Bound to a string, not an int, so that JobsOf does the checking and its message can name the
  // range. The default told in the help is not worked out here: with no -j nothing is set.
  jobs_ = command
              .add_option("-j,--jobs", options_.Jobs,
                          "Threads that build and write the device files beside\n"
                          "the one that names them (0: one thread for all;\n"
                          "default: one fewer than the cores, at most 4,\n"
                          "8 with DES)")
              ->type_name("N");
  // What follows differs by command, and each branch must set its own footer; the return keeps the
  // options of check out of generate.
  if (!isCheck) {
    command.add_flag("-n,--dry-run", dryRun_, "Write nothing: the same as check");
    command.add_flag("--no-sync", options_.NoSync,
                     "Leave the device files to the system's write-back:\n"
                     "\"# Done ! \" then does not mean they are on disk");
    command.footer(StatusFooter("Exit status:", kGenerateStatuses));
    return;
  }
  // check takes these two so that a command line written for generate can be given to it
  // unchanged. Setting dryRun_ alters nothing here, since isCheck_ already leads to RunCheck.
  command.add_flag("-n,--dry-run", dryRun_, "Accepted as in generate -n; check never\nwrites");
  command.add_flag("--no-sync", options_.NoSync, "Accepted as in generate; check never\nwrites");
  command
      .add_flag("--list-changes", options_.ListChanges,
                "With --update: list the device files to be updated,\non standard error")
      ->needs(update);
  command
      .add_flag("--orphans", options_.Orphans,
                "With --update: list the device files in the output\nfolder that the list "
                "does not name, on standard error")
      ->needs(update);
  command.footer(StatusFooter("Exit status (the one generate would have):", kCheckStatuses));
}

}  // namespace

std::unique_ptr<TCommandLine> AddGenerateOptions(CLI::App& command) {
  return std::make_unique<TGenerateCommandLine>(command, false);
}

std::unique_ptr<TCommandLine> AddCheckOptions(CLI::App& command) {
  return std::make_unique<TGenerateCommandLine>(command, true);
}

}  // namespace tollvane::cli
