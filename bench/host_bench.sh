#!/usr/bin/env bash
# The host against a bare Qt WebEngine program (see host_bench.py).
exec python3 "$(dirname "$0")/host_bench.py" "$@"
