// libFuzzer target for the parameter-file readers that parse what a file
// holds: the DKE and curve texts, the DKE binary form and a parameter blob's
// announced size. The first byte picks the reader; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "containers/files/dke_binary.h"
#include "containers/files/parameter_files.h"
#include "containers/files/text_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* file = data + 1;
  const size_t fileSize = size - 1;
  DKE table;
  switch (data[0] % 4) {
    case 0:
      ParseDKEText(file, fileSize, &table);
      break;
    case 1: {
      CurveParameters curve;
      CurveBasePoint point;
      ParseCurveText(file, fileSize, &curve, &point, &table);
      break;
    }
    case 2:
      DKEFromBinary(file, fileSize, &table);
      break;
    default: {
      uint32_t blobSize = 0;
      if (fileSize <= parameter_files::kBlobFileCapacity) {
        parameter_files::ParameterBlobSize(file, static_cast<uint32_t>(fileSize), &blobSize);
      }
      break;
    }
  }
  return 0;
}
