#!/bin/sh
# Runs the probe; it must fail and say why.
out=$("$1" 2>&1)
code=$?
echo "$out"
[ "$code" -ne 0 ] || { echo "a test program that ended early exited with 0"; exit 1; }
echo "$out" | grep -q "ended before its tests did" || { echo "no reason given"; exit 1; }
