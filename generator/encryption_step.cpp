#include "generator/encryption_step.h"

#include <cstdint>
#include <span>

#include "crypto/des.h"
#include "crypto/exceptions.h"
#include "crypto/padding.h"
#include "crypto/rc4.h"

namespace tollvane {

namespace {

std::span<std::uint8_t> BytesOf(std::string& text, std::size_t from = 0) {
  return {reinterpret_cast<std::uint8_t*>(text.data()) + from, text.size() - from};
}

}  // namespace

std::string TooLongDetail(TEncryptionMethod Method) {
  if (Method == emRC4) {
    return "Configuration too long for RC4 encryption (max 3000 bytes), file not created !!!";
  }
  return "Configuration too long for DES encryption (max 20000 bytes), file not created !!!";
}

TEncryptOutcome EncryptStagedText(TEncryptionMethod Method, std::string& Staged,
                                  const std::string& OutputPath, std::string_view KeyText,
                                  TDeviceFileStore& Store) {
  if (Method == emDES) {
    if (Staged.size() > kMaxDESStagedBytes) return eoTooLong;
    AppendPadding(Staged);
    // The padded text is whole blocks, so the closing block of the DES file
    // format holds no data and the count 0: eight zero bytes.
    Staged.append(8, '\0');
    TDESContext context;
    InitEncryptDES(DESKeyFromText(KeyText), context, true);
    EncryptDESBlocks(context, BytesOf(Staged));
  } else {
    AppendPadding(Staged);
    if (Staged.size() > kRC4FileMaxInput) return eoTooLong;
    const auto* key = reinterpret_cast<const std::uint8_t*>(KeyText.data());
    TRC4Context context;
    InitEncryptRC4(context, {key, KeyText.size()});
    EncryptRC4(context, BytesOf(Staged));
    Staged.insert(0, kRC4FileHeader);
  }
  const TPublishResult published = Store.Publish(OutputPath, Staged);
  // A DES file that cannot be created ends the run, as DESEncryptFile's error does.
  if (published == prFailed && Method == emDES) throw EFCreateError(OutputPath);
  return OutcomeOf(published);
}

}  // namespace tollvane
