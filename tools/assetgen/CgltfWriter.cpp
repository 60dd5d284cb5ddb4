// The implementation of cgltf's glTF writer, compiled once for the generator.
#define CGLTF_WRITE_IMPLEMENTATION
#include <cgltf_write.h>
