#pragma once
// Where the secondary files of a database come from when they are not files
// beside the primary one: a backup serves every data file of the database
// from its page images. The engine asks for a file by its id.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ByteSource.h"
#include "engine/SecondaryFile.h"

class SecondarySources {
 public:
  virtual ~SecondarySources() = default;
  // The files above id 1 this source can serve (id, names; lengths unset).
  virtual std::vector<SecondaryFile> secondaryFiles() const = 0;
  // The bytes of file fileId, or nothing when it has none.
  virtual std::unique_ptr<ByteSource> openSecondary(std::int16_t fileId) const = 0;
};
