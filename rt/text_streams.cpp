/*
 * Defines the console streams, zeroed until bound: opening one before text_bind stores
 * rt_err_not_assigned.
 */
#include "rt/text_stream.h"

TextStream ConsoleIn;
TextStream ConsoleOut;
