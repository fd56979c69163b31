// Base of the classes that own something unique (a file, a lock, a window) and so must not be copied.
#pragma once

namespace liba {

class Nocopy {
 protected:
  Nocopy() = default;
  ~Nocopy() = default;

 public:
  Nocopy(const Nocopy&) = delete;
  Nocopy& operator=(const Nocopy&) = delete;
};

}  // namespace liba
