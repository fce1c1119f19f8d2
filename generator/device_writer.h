// The device configuration writer: one device file from one entry.
//
// The plain text of a device file is the template's text with every LF stored
// as CR LF, and
//   - comma format: behind every template line that contains "ph1Realm1Active"
//     (exact case, anywhere in the line), the entry's account lines
//     "ph1Realm1DisplayName=" .. "ph1Realm1RegisterPass=", and with a second
//     account "ph2Realm1Active=1" and the four "ph2Realm1..." lines;
//   - block format: behind the whole template, each configuration line.
// Every line added ends in CR LF. With RC4 the text starts with the header line
// "$TXT\r\n", stored as "$TXT" CR CR LF.
//
// Then the encryption: the staged text becomes the bytes of its device file
// (crypto/device_file.h), so the plain text of an encrypted file never
// reaches the disk. A text longer than the method takes is refused
// (wsTooLong), never cut. A DES file that cannot be created raises
// EFCreateError "Cannot create file <path>", which ends the run; the other
// methods report the failure and the run goes on. Each routine takes the
// method's row, which a run looks up once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "crypto/device_file.h"
#include "generator/device_file_store.h"
#include "generator/generation_log.h"
#include "generator/generation_settings.h"
#include "generator/mac_list_parser.h"
#include "generator/template_text.h"

namespace tollvane {

// The plain text of the device file of `entry` (the staged text for a cipher), into `out`.
// A text longer than the cipher's limit is cut one byte past it: the cipher
// refuses it all the same.
void BuildDeviceText(const TDeviceEntry& entry, const TTemplateText& templateText,
                     const TMethodRow& method, std::string& out);

// At least as many bytes as BuildDeviceText builds for `entry` (and its
// encryption takes), found without building it: what a run counts for a text
// on its way. Every LF of a value counts as the CR LF it becomes.
std::size_t DeviceTextBound(const TDeviceEntry& entry, const TTemplateText& templateText,
                            const TMethodRow& method);

// Writing an entry's device file in two halves, the first of which may run on
// a worker thread while other entries are named (generator/staging_queue.h).
//
// `StageDeviceFile` builds the text of `entry` into `text` (a buffer kept for
// reuse), pads and encrypts it under `keyText` and has the store stage the
// bytes for `name` (TDeviceFileStore::Stage): wsTooLong (with the method's
// limit) with nothing staged, or wsWritten with `staged` waiting for its name.
TWriteOutcome StageDeviceFile(const TDeviceEntry& entry, const TMethodRow& method,
                              std::string_view keyText, const TTemplateText& templateText,
                              const TDeviceFileName& name, TDeviceFileStore& store,
                              std::string& text, std::unique_ptr<TStagedFile>& staged);

// `NameDeviceFile` gives the staged file its name: what the store answers;
// where a failure ends the run (DES: CreateFailureEndsRun) a file that cannot
// be created raises EFCreateError instead.
TWriteOutcome NameDeviceFile(TStagedFile& staged, const std::string& path,
                             const TMethodRow& method);

// The run (generator/generation_run.cpp) logs, as
// "Line parse error on line:" N " >>> " detail CR LF, an existing file, a
// file that cannot be created, and a text too long for the cipher: the log
// message for the outcome of writing `path` from line `lineNumber`;
// empty for a file written, updated or unchanged. Details:
//   wsExists   "New Configuration File exist, Maybe duplicate MAC address in the input file !!!"
//   wsFailed   "Cannot create file " path " !!!"
//   wsTooLong  "Configuration too long for DES encryption (max 20000 bytes), file not created !!!"
//              (RC4: "... for RC4 encryption (max 3000 bytes) ..."; TooLongLogDetail)
std::string WriteOutcomeMessage(const TWriteOutcome& outcome, int lineNumber, std::string_view path,
                                const TMethodRow& method);
// The detail of that message, empty where there is none.
std::string WriteOutcomeDetail(const TWriteOutcome& outcome, std::string_view path,
                               const TMethodRow& method);

}  // namespace tollvane
