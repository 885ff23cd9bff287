// Assertions: #assert, #unassert and the "#PREDICATE(ANSWER)" test of #if.
// The answers of PREDICATE hang off the identifier "#PREDICATE", which no
// source can spell, newest first.
#include <cstddef>
#include <string>

#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directive_handlers.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"

// Bytes of an answer record holding COUNT tokens, rounded for the aligned
// pool.
static size_t answer_size(unsigned int count) {
  // Header bytes up to the token array plus COUNT tokens, rounded up to a multiple of 8: a raw 68
  // becomes 72, and 72 stays 72.
  size_t size = offsetof(cpp_macro, exp.tokens) + count * sizeof(cpp_token);
  return (size + 7) & ~static_cast<size_t>(7);
}

// Room for SIZE bytes at the aligned pool's position, keeping what was
// built there.
static void *reserve_room(cpp_reader *pfile, size_t size) {
  // Extending may move the pool, so callers must take the returned pointer afresh after each call.
  if (BUFF_ROOM(pfile->a_buff) < size)
    _cpp_extend_buff(pfile, &pfile->a_buff, size);
  return pfile->a_buff->cur;
}

cpp_hashnode *parse_assertion(cpp_reader *pfile, int type, cpp_macro **answer_ptr) {
  cpp_hashnode *result = nullptr;
  *answer_ptr = nullptr;
  // Raised so the predicate and answer tokens come unexpanded; every path reaches the matching
  // decrement, as the function has a single return.
  pfile->state.prevent_expansion++;

  const cpp_token *predicate = cpp_get_token(pfile);
  if (predicate->type == CPP_EOF) {
    cpp_error(pfile, LEVEL_ERROR, "assertion without predicate");
  } else if (predicate->type != CPP_NAME) {
    cpp_error_with_line(pfile, LEVEL_ERROR, predicate->src_loc, 0,
                        "predicate must be an identifier");
  } else {
    bool ok = true;
    const cpp_token *paren = cpp_get_token(pfile);
    if (paren->type == CPP_OPEN_PAREN) {
      // The answer is built in the uncommitted part of the pool; only do_assert commits it,
      // otherwise the bytes stay free for the next reservation.
      cpp_macro *answer =
          _cpp_new_macro(pfile, cmk_assert, reserve_room(pfile, sizeof(cpp_macro)));
      answer->parm.next = nullptr;
      unsigned int count = 0;
      for (;;) {
        const cpp_token *token = cpp_get_token(pfile);
        if (token->type == CPP_CLOSE_PAREN)
          break;
        if (token->type == CPP_EOF) {
          cpp_error(pfile, LEVEL_ERROR, "missing ')' to complete answer");
          ok = false;
          break;
        }
        // Reserving room for one more token may move the partial answer, so the pointer is
        // refreshed before each store.
        answer = static_cast<cpp_macro *>(reserve_room(pfile, answer_size(count + 1)));
        answer->exp.tokens[count++] = *token;
      }
      // An empty pair such as "#assert machine()" is rejected.
      if (ok && !count) {
        cpp_error(pfile, LEVEL_ERROR, "predicate's answer is empty");
        ok = false;
      }
      if (ok) {
        // White space after "(" does not make answers differ.
        answer->exp.tokens[0].flags &= ~TF_WHITE_BEFORE;
        answer->count = count;
        *answer_ptr = answer;
      }
    } else if (type == T_IF) {
      // "#if #machine" asks whether there is any answer.
      cpp_backup_tokens(pfile, 1);
    } else if (type == T_UNASSERT && paren->type == CPP_EOF) {
      // "#unassert machine" removes every answer.
    } else {
      cpp_error_with_line(pfile, LEVEL_ERROR, predicate->src_loc, 0,
                          "missing '(' after predicate");
      ok = false;
    }
    if (ok) {
      // Example: predicate machine gives the key "#machine", 8 bytes long; result stays null after
      // any error above, which callers treat as failure.
      const cpp_hashnode *name = predicate->val.node.node;
      std::string sym = "#";
      sym.append(reinterpret_cast<const char *>(NODE_NAME(name)), NODE_LEN(name));
      result = cpp_lookup(pfile, reinterpret_cast<const unsigned char *>(sym.data()),
                          static_cast<unsigned int>(sym.size()));
    }
  }
  pfile->state.prevent_expansion--;
  return result;
}

// Returns the link that holds the matching answer, or the null link ending the list, so callers
// can both test *result and unlink through it.
cpp_macro **find_answer(cpp_hashnode *node, const cpp_macro *candidate) {
  cpp_macro **result = &node->value.macro;
  for (; *result; result = &(*result)->parm.next) {
    const cpp_macro *answer = *result;
    if (answer->count != candidate->count)
      continue;
    unsigned int i = 0;
    while (i < answer->count &&
           _cpp_equiv_tokens(&answer->exp.tokens[i], &candidate->exp.tokens[i]))
      i++;
    if (i == answer->count)
      break;
  }
  return result;
}

// *value becomes 1 when the predicate has answers and either no answer was written or the written
// one is found; the return is true only on a parse error.
bool _cpp_test_assertion(cpp_reader *pfile, unsigned int *value) {
  cpp_macro *answer;
  cpp_hashnode *node = parse_assertion(pfile, T_IF, &answer);
  *value = 0;
  if (node) {
    // A predicate with no answers yields 0 even for a bare "#if #machine".
    if (node->value.macro)
      *value = !answer || *find_answer(node, answer) != nullptr;
  } else if (pfile->cur_token[-1].type == CPP_EOF) {
    // The expression parser must see the end of the line.
    cpp_backup_tokens(pfile, 1);
  }
  return node == nullptr;
}

void do_assert(cpp_reader *pfile) {
  cpp_macro *answer;
  cpp_hashnode *node = parse_assertion(pfile, T_ASSERT, &answer);
  if (!node)
    return;
  // For T_ASSERT a non-null node implies a parsed answer, since every other path errors, so answer
  // is not null here.
  if (*find_answer(node, answer)) {
    cpp_warning(pfile, REASON_NONE, "\"%s\" re-asserted", NODE_NAME(node) + 1);
  } else {
    // Committing exactly answer_size bytes keeps the record past later pool use; it goes at the
    // head, so the newest answer is found first.
    answer =
        static_cast<cpp_macro *>(_cpp_commit_buff(pfile, answer_size(answer->count)));
    answer->parm.next = node->value.macro;
    node->value.macro = answer;
  }
  check_eol(pfile, false);
}

void do_unassert(cpp_reader *pfile) {
  cpp_macro *answer;
  cpp_hashnode *node = parse_assertion(pfile, T_UNASSERT, &answer);
  if (!node)
    return;
  if (answer) {
    // A missing answer is not an error; only a match is unlinked.
    cpp_macro **link = find_answer(node, answer);
    if (cpp_macro *found = *link)
      *link = found->parm.next;
    check_eol(pfile, false);
  } else {
    // No answer means the line already ended, which is why check_eol runs only in the other
    // branch.
    _cpp_free_definition(node);
  }
}
