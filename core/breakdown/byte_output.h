#pragma once

#include <string_view>

namespace korvala {

// Where a breakdown writes its bytes: a file, standard output, or a test's string. Write takes
// all of `bytes` or throws the system's error; Flush pushes what was written to the system.
class ByteOutput {
public:
    virtual ~ByteOutput() = default;
    virtual void Write(std::string_view bytes) = 0;
    virtual void Flush() = 0;
};

}  // namespace korvala
