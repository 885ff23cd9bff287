// Option help listings from the option table: headings, two columns wrapped
// to the terminal, enumeration values, or the options' current settings.
#ifndef OPTIONS_HELP_OUTPUT_H
#define OPTIONS_HELP_OUTPUT_H

struct tolvar_options;

void print_filtered_help(unsigned include_flags, unsigned exclude_flags,
                         unsigned any_flags, unsigned columns, tolvar_options *opts,
                         unsigned lang_mask);
void print_specific_help(unsigned include_flags, unsigned exclude_flags,
                         unsigned any_flags, tolvar_options *opts, unsigned lang_mask);
// One "--help=" argument: class keywords, language names, "^" exclusions.
void print_help(tolvar_options *opts, unsigned lang_mask,
                const char *help_option_argument);

#endif
