// The option record's instances, its initial image and the options obstack.
#include "options/option_state.h"

#include "options/common_target_hooks.h"
#include "options/option_table.h"
#include "support/fancy_abort.h"
#include "support/memory_block_pool.h"
#include "support/obstack.h"

tolvar_options global_options;
tolvar_options global_options_set;
obstack opts_obstack;

void init_opts_obstack() {
  // 64 KiB chunks come from and return to the block pool.
  obstack_specify_allocation(&opts_obstack, 65536, 0, mempool_obstack_chunk_alloc,
                             mempool_obstack_chunk_free);
}

static int *int_var(size_t opt_index, tolvar_options *opts) {
  void *var = option_flag_var(opt_index, opts);
  tolvar_assert(var != nullptr);
  return static_cast<int *>(var);
}

void init_options_struct(tolvar_options *opts, tolvar_options *opts_set) {
  tolvar_assert(opts_obstack.chunk != nullptr);
  *opts = global_options_init;
  if (opts_set)
    *opts_set = tolvar_options();

  // Plain char is signed; whether enums are short is not decided yet.
  *int_var(OPT_fsigned_char, opts) = 1;
  *int_var(OPT_fshort_enums, opts) = 2;

  opts->target_flags =
      static_cast<int>(static_cast<uint32_t>(targetm_common.initial_target_flags));
  *int_var(OPT_funwind_tables, opts) = targetm_common.unwind_tables_on_by_default;
  targetm_common.init_options_struct_hook(opts);
}
