// Giving a PE image a new resource tree: the resource section is written
// anew in its place, and the sections after it, which may only be the base
// relocations (they hold no addresses of their own), are moved up. Any
// Authenticode signature is removed (it would no longer match) and the
// image checksum is made anew.
#pragma once

#include "pe_image.h"
#include "pe_resources.h"

// The image with `tree` as its resources. Apart from a signature, the image
// must end with its sections. Throws Exception
// ("cannot take new resources: ...") when its layout does not allow it.
PeBytes WithResources(const PeBytes& image, const PeLayout& pe, const ResourceTree& tree);
