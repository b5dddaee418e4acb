#!/bin/bash
# Cleans a build folder.
DIR="$1"
if [ -n "$DIR" ]; then
  rm -rf $DIR
fi
echo "done"
