/* The C ABI between the Rust shim and the C++ core: one call per expansion.
 *
 * The input is one buffer holding the macro's stream(s) in the format of
 * abi/codec.h (one stream for the function-like macros; the attribute's
 * arguments and then the item for `test`). On VELMORA_OK, `output` holds the
 * expansion in the same format; on VELMORA_FAULT it holds a UTF-8 message
 * describing an internal fault (never a user error: those are expansions
 * that hold `compile_error!`). Either way the caller frees `output` with
 * velmora_buffer_free. No C++ exception crosses this boundary. */
#ifndef VELMORA_CORE_H
#define VELMORA_CORE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Macro identifiers, in the order of the registration table. */
enum VelmoraMacro {
  VELMORA_JOIN = 0,
  VELMORA_TRY_JOIN = 1,
  VELMORA_SELECT = 2,
  VELMORA_SELECT_BIASED = 3,
  VELMORA_TEST = 4,
  VELMORA_STREAM_SELECT = 5,
};

enum VelmoraStatus { VELMORA_OK = 0, VELMORA_FAULT = 1 };

/* How the span of an output record that names input tree k resolves names:
 * as tree k does, or as the call site does, reported at tree k's location
 * (a token that the macro wrote, placed at a token of the user's). */
enum VelmoraSpanResolution { VELMORA_SPAN_TREE = 0, VELMORA_SPAN_CALL_SITE_AT = 1 };

/* The buffer format of abi/codec.h, both ways: its first two words, the
 * size of its header and of one record, and the kinds of record. The Rust
 * side (src/bridge.rs) mirrors these, and a test there checks that it
 * mirrors this header. */
#define VELMORA_BUFFER_MAGIC 0x42544d56u /* "VMTB" */
#define VELMORA_BUFFER_VERSION 1u
#define VELMORA_BUFFER_HEADER_SIZE 20u
#define VELMORA_BUFFER_RECORD_SIZE 16u

enum VelmoraRecordKind {
  VELMORA_RECORD_IDENT = 0,
  VELMORA_RECORD_PUNCT = 1,
  VELMORA_RECORD_LITERAL = 2,
  VELMORA_RECORD_GROUP_OPEN = 3,
  VELMORA_RECORD_GROUP_CLOSE = 4,
  VELMORA_RECORD_INPUT_TREE = 5, /* output only */
  VELMORA_RECORD_TEXT_GROUP = 6, /* output only */
};

typedef struct VelmoraBuffer {
  uint8_t* data;
  size_t len;
} VelmoraBuffer;

int32_t velmora_expand(uint32_t macro_id, const uint8_t* input, size_t input_len,
                       VelmoraBuffer* output);

void velmora_buffer_free(VelmoraBuffer buffer);

#ifdef __cplusplus
}
#endif

#endif
