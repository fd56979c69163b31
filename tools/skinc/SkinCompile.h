// From a skin model to the binary image and back. The image is laid out deterministically: the
// header, then the forms tree in pre-order (each form node with its control array, its own value
// trees, then its controls' value trees), then the kinds tree likewise, every tree balanced from
// the names sorted by UTF-16 code units. So a model always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/skinc/SkinModel.h"
#include "ui/CompiledSkin.h"

namespace skinc {

// Everything the format and the lookups need of a model: names that fit their fields and are
// unique in their trees, bases that name kinds without loops, a resolution table the scale choice
// reads as intended, and an image within the loader's size limit. Errors name `file` and the line.
void check_skin(const Skin& skin, const std::string& file, Diagnostics& diagnostics);

// The binary image of a model that passed check_skin.
std::vector<std::uint8_t> write_image(const Skin& skin);

// The model of a checked image (kinds, forms and values in name order, controls in creation
// order). False, with `error` set, when the image holds a text that a source cannot express.
bool read_image(const skinner::CompiledSkin& image, Skin& out, std::string& error);

}  // namespace skinc
