#!/bin/sh
# WebKitWebDriver starts this in place of the program: it records the program's
# process id, standard error and exit status for the test that started it.
"$VELLTAX_E2E_BINARY" "$@" 2>>"$VELLTAX_E2E_RUN/stderr" &
echo $! >"$VELLTAX_E2E_RUN/pid"
wait $!
status=$?
echo $status >"$VELLTAX_E2E_RUN/status.tmp" && mv "$VELLTAX_E2E_RUN/status.tmp" "$VELLTAX_E2E_RUN/status"
exit $status
