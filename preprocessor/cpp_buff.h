// The reader's memory blocks: the aligned and unaligned pools, the free
// list, and the accumulator for literals spread over several lines.
#ifndef PREPROCESSOR_CPP_BUFF_H
#define PREPROCESSOR_CPP_BUFF_H

#include <cstddef>
#include <cstdint>

#include "preprocessor/cpp_token.h"

struct cpp_reader;

// A block whose header lies at the end of its own allocation.
struct _cpp_buff {
  _cpp_buff *next;
  unsigned char *base;
  unsigned char *cur;   // first free byte
  unsigned char *limit; // end of the usable bytes
};

inline size_t BUFF_ROOM(const _cpp_buff *b) {
  return static_cast<size_t>(b->limit - b->cur);
}

_cpp_buff *_cpp_get_buff(cpp_reader *pfile, size_t min_size);
void _cpp_release_buff(cpp_reader *pfile, _cpp_buff *chain);
// A new head for *PCHAIN with the old head's room copied to its base.
void _cpp_extend_buff(cpp_reader *pfile, _cpp_buff **pchain, size_t min_extra);
// The same, linked after BLOCK and returned.
_cpp_buff *_cpp_append_extend_buff(cpp_reader *pfile, _cpp_buff *block, size_t min_extra);
void _cpp_free_buff(_cpp_buff *chain);

// SIZE is a multiple of 8 for the aligned pool.
unsigned char *_cpp_aligned_alloc(cpp_reader *pfile, size_t size);
unsigned char *_cpp_unaligned_alloc(cpp_reader *pfile, size_t size);
// Commits SIZE bytes built in place at the aligned pool's position.
void *_cpp_commit_buff(cpp_reader *pfile, size_t size);
// LEN bytes of TEXT and a NUL, in the unaligned pool.
unsigned char *cpp_alloc_token_string(cpp_reader *pfile, const unsigned char *text,
                                      unsigned int len);

// A literal accumulated over several logical lines.
struct lit_accum {
  _cpp_buff *first = nullptr;
  _cpp_buff *last = nullptr;
  uint64_t accum = 0;
  const unsigned char *rpos = nullptr;

  void append(cpp_reader *pfile, const unsigned char *text, size_t len);
  void read_begin(cpp_reader *pfile);
  // The accumulated text, TEXT1 and TEXT2 as the spelling of TOKEN.
  void create_literal2(cpp_reader *pfile, cpp_token *token, const unsigned char *text1,
                       unsigned int len1, const unsigned char *text2, unsigned int len2,
                       cpp_ttype type);
};

#endif
