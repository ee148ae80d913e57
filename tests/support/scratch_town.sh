# Shell helpers for the tests and benchmarks that run a server in a scratch
# copy of the run-time folder. Source it; it sets no shell options.
#
#   scratch_town TOWN          a scratch folder with TOWN's run-time files linked
#                              in (read only), made the working directory;
#                              it and every process tracked go at exit
#   scratch_subtown TOWN       within the scratch folder, a folder of its own with
#                              TOWN's files (another build's), made the working
#                              directory; it goes with the scratch folder
#   scratch_track PID          end PID at exit too
#   scratch_free_port          a free loopback port
#   scratch_settings PORT PING_MIN PING_MAX WIDTH HEIGHT SEED OBJECTS_LIMIT
#                              server_settings.xml in the working directory
#   scratch_start_server SERVER PORT LOG
#                              the server in the background, once it listens on
#                              PORT itself (false, with its log, if it ends
#                              first or does not within SCRATCH_WAIT s, default 300)
#   require_display            ends the script with 77 (ctest: skipped) and the
#                              reason when there is no X display to open

scratch_pids=()
scratch_folder=""
scratch_ports=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/ports.py

scratch_clean_up() {
  local pid
  for pid in "${scratch_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  [ -n "$scratch_folder" ] && rm -rf "$scratch_folder"
}
trap scratch_clean_up EXIT

scratch_track() { scratch_pids+=("$1"); }

scratch_link_town() {
  local town=$1 folder=$2 entry
  for entry in Resources.xml SHADERS MESHES TEXTURES resources; do
    [ -e "$town/$entry" ] && ln -s "$town/$entry" "$folder/$entry"
  done
}

scratch_town() {
  scratch_folder=$(mktemp -d "${TMPDIR:-/tmp}/town-scratch.XXXXXX")
  scratch_link_town "$1" "$scratch_folder"
  cd "$scratch_folder" || return 1
}

scratch_subtown() {
  scratch_subfolder=$(mktemp -d "$scratch_folder/run.XXXXXX")
  scratch_link_town "$1" "$scratch_subfolder"
  cd "$scratch_subfolder" || return 1
}

scratch_free_port() { python3 "$scratch_ports" free; }

scratch_settings() {
  cat >server_settings.xml <<XML
<?xml version="1.0" encoding="utf-8"?>
<Settings>
  <Net><IP value="127.0.0.1"/><Port value="$1"/><Ping min="$2" max="$3"/><ShowClients value="0"/></Net>
  <Voln><Size width="$4" height="$5"/><ShowField value="0"/><Seed value="$6"/></Voln>
  <Command><ObjectsLimit value="$7"/></Command>
  <Probabilities><Hydrant probability="0.3"/><Roof probability="0.5"/></Probabilities>
</Settings>
XML
}

scratch_start_server() {
  local server=$1 port=$2 log=$3 pid
  "$server" >"$log" 2>&1 &
  pid=$!
  scratch_track "$pid"
  # The server's own socket on the port, not another program's that took it.
  if ! python3 "$scratch_ports" wait "$pid" "$port" "${SCRATCH_WAIT:-300}"; then
    echo "the server did not listen on $port; its log:"
    tail -n 20 "$log"
    return 1
  fi
}

# shellcheck source=require_display.sh
source "$(dirname "${BASH_SOURCE[0]}")/require_display.sh"
