# Fails when one of PROGRAMS holds a symbol of the cipher file and stream
# routines (crypto/stream.h, des_file.h, rc4_file.h), which only the tests and
# the fuzz targets link. Run as: cmake -DNM=nm -DPROGRAMS=a;b -P this file.
set(unlinked
    "tollvane::(TStream|TFileStream|TMemoryStream)::"
    "tollvane::DESEncryptStream\\("
    "tollvane::DESEncryptFile\\("
    "tollvane::RC4EncryptFile\\("
    "tollvane::OnCipherProgress"
    "tollvane::CipherProgressStep")
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${NM} -C ${program} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${program}")
  endif()
  # The programs' own symbols are there to be found.
  if(NOT symbols MATCHES "tollvane::TDeviceFile::Encode")
    message(FATAL_ERROR "${program}: no symbols to look through (stripped?)")
  endif()
  foreach(pattern IN LISTS unlinked)
    if(symbols MATCHES "${pattern}")
      message(FATAL_ERROR "${program} holds ${CMAKE_MATCH_0}: it links a cipher file routine")
    endif()
  endforeach()
  message(STATUS "${program}: no cipher file routine")
endforeach()
