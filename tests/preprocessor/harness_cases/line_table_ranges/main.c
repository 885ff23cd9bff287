/* Long identifiers and a paste that run past the columns one location range spans. */
int identifier_of_some_length = 42 + another;
#define NAME(x) x ## _suffix
NAME(a_very_long_identifier_that_goes_past_the_columns_a_range_can_span) "string"
