#!/usr/bin/env bash
# Fails when a folder includes above its layer: the program's own parts see no
# Qt, Linux or C-library header beyond the C++ standard library, the core sees
# nothing of the main window and runs one way inside, the platform sees nothing
# of the program above it, and its rooms run one way.
set -uo pipefail
top=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$top" || exit 2

# The C++ standard library's headers (C++20), the C ones in their <cxxx> form.
std_headers='algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat
charconv chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
deque exception execution filesystem format forward_list fstream functional future initializer_list
iomanip ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource
mutex new numbers numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore
set shared_mutex source_location span sstream stack stdexcept stop_token streambuf string
string_view syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
unordered_set utility valarray variant vector version'

failures=0
fail() {
    echo "layer rule broken: $*"
    failures=$((failures + 1))
}

# includes FOLDER: "file:line:header" for every #include of the folder's own sources.
includes() {
    [ -d "$1" ] || return 0
    grep -rHnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$1" --include='*.h' --include='*.cpp' |
        sed -E 's/^([^:]*:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"][^>"]*[>"]).*/\1:\2/'
}

for folder in app backup drives dialogs run res; do
    while IFS= read -r hit; do
        header=${hit##*:}
        case "$header" in
        \<*\>)
            name=${header#<}
            name=${name%>}
            grep -qw -- "$name" <<<"$std_headers" && [[ $name != */* ]] ||
                fail "$hit: $folder/ may include only the C++ standard library"
            ;;
        esac
    done < <(includes "$folder")
done

for folder in backup drives dialogs run; do
    while IFS= read -r hit; do
        [[ ${hit##*:} == \"app/* ]] && fail "$hit: the core includes nothing from app/"
    done < <(includes "$folder")
done

# The core from the top down: the dialogs, the run that starts work on the
# drives (the automatic run and what it starts), the backups, and the drives'
# slots, devices, cells and the work's view, which the backups use.
core_order=(dialogs run backup drives)
core_rank() {
    local i
    for i in "${!core_order[@]}"; do
        [[ $1 == "${core_order[$i]}"/* ]] && echo "$((${#core_order[@]} - i))" && return
    done
    echo -1
}
for folder in "${core_order[@]}"; do
    while IFS= read -r hit; do
        file=${hit%%:*}
        header=${hit##*:}
        [[ $header == \"*\" ]] || continue
        header=${header//\"/}
        [ "$(core_rank "$header")" -gt "$(core_rank "$file")" ] &&
            fail "$hit: the core includes only what lies below it (${core_order[*]})"
    done < <(includes "$folder")
done

# The work itself needs no window: only the dialogs build on the Qt layer.
for folder in backup drives run; do
    while IFS= read -r hit; do
        [[ ${hit##*:} == \"framework/* ]] && fail "$hit: $folder/ includes nothing from framework/"
    done < <(includes "$folder")
done

# The Qt layer holds Qt code: the system's own calls live in platform/.
while IFS= read -r hit; do
    header=${hit##*:}
    case "$header" in
    \<Q* | \<q*/*) ;;
    \<*\>)
        name=${header#<}
        name=${name%>}
        grep -qw -- "$name" <<<"$std_headers" && [[ $name != */* ]] ||
            fail "$hit: framework/ holds Qt code only"
        ;;
    esac
done < <(includes framework)

while IFS= read -r hit; do
    case "${hit##*:}" in
    \"app/* | \"dialogs/* | \"drives/* | \"backup/* | \"res/* | \"framework/*)
        fail "$hit: platform/ includes nothing of the program above it"
        ;;
    esac
done < <(includes platform)

# Window vocabulary that every layer may include: it includes nothing itself.
while IFS= read -r hit; do
    [[ ${hit##*:} == \"* ]] && fail "$hit: common/ includes only the C++ standard library"
done < <(includes common)

# The rooms of platform/ from the bottom up; a room includes only rooms below
# it. platform/result.h is every room's vocabulary. The root is the volume
# core (the drive map, the raw volume and the blocks read through it) above
# what the system tells of block devices; the FAT engine is its table, its
# folders, what changes a volume and what copies from one, the exFAT engine
# the same three. The session room is the program's own place on the desktop
# (one instance, its door, the programs it opens).
rooms=(text block sys session host profile udisks root devices copy fat fatdir fatwrite fatcopy exfat
    exfatwrite exfatcopy tree files)
room_of() {
    local rest=${1#platform/}
    [[ $rest == */* ]] && echo "${rest%%/*}" || echo root
}
room_rank() {
    local i
    for i in "${!rooms[@]}"; do
        [ "${rooms[$i]}" = "$1" ] && echo "$i" && return
    done
    echo 99
}
while IFS= read -r hit; do
    file=${hit%%:*}
    header=${hit##*:}
    [[ $header == \"platform/* ]] || continue
    header=${header//\"/}
    from=$(room_of "$file")
    [ "$(room_rank "$from")" -eq 99 ] && fail "$hit: platform/$from/ is no room of the order"
    [ "$header" = platform/result.h ] && continue
    to=$(room_of "$header")
    [ "$(room_rank "$to")" -gt "$(room_rank "$from")" ] &&
        fail "$hit: platform/ room $from/ includes only rooms below it (${rooms[*]})"
done < <(includes platform)

if [ "$failures" -ne 0 ]; then
    echo "$failures include(s) above their layer"
    exit 1
fi
echo "every include runs down its layers"
