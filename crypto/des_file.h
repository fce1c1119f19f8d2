// DES file encryption in ECB mode: the stream layer and the file layer.
//
// Format of an encrypted file: for a plain input of 8n + r bytes (0 <= r <= 7),
// n + 1 ciphertext blocks of 8 bytes. Blocks 1..n are the input's whole blocks;
// block n + 1 holds the r remaining bytes, zeros, and r in its byte 7. There is
// no header, IV or checksum. Decrypting restores the input byte for byte; a last
// block that is no closing block (see DESClosingCount) raises ECipherException
// "Invalid file format".
//
// NOT USED BY THE PROGRAMS. Neither tollvane nor tollvane-cli calls these
// routines or links them: the run encrypts in memory (TDeviceFile,
// device_file.h) and stores whole files. They live in the library
// tollvane_crypto_files, which only the tests and the fuzz targets link, and
// keep their names and behaviour for other callers. The closing block they
// share with the device files is des_closing_block.h, in tollvane_crypto.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/des.h"
#include "crypto/des_closing_block.h"
#include "crypto/stream.h"

namespace tollvane {

// Progress hook, called with the input position and the input's total size
// (each cut to 32 bits) after every `CipherProgressStep` bytes and at the end.
using TProgressProc = void (*)(std::int32_t position, std::int32_t size);
extern TProgressProc OnCipherProgress;   // empty at start
extern std::int32_t CipherProgressStep;  // 64 at start

// Encrypts or decrypts `inStream`, which must stand at its start, into `outStream`.
void DESEncryptStream(TStream& inStream, TStream& outStream, const TKey64& key, bool encrypt);

// Opens `inFile` for reading, creates `outFile`, and runs the stream layer.
// Raises EFOpenError (the output is then not touched), EFCreateError,
// ECipherException or EStreamError (a failed write); both files are closed in
// every case.
void DESEncryptFile(const std::string& inFile, const std::string& outFile, const TKey64& key,
                    bool encrypt);

}  // namespace tollvane
