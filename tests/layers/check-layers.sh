#!/usr/bin/env bash
# Fails when a folder includes above its layer: the program's own parts see no
# Qt, Linux or C-library header beyond the C++ standard library, the core sees
# nothing of the main window, and the platform nothing of the Qt layer.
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

for folder in app backup drives dialogs res; do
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

for folder in backup drives dialogs; do
    while IFS= read -r hit; do
        [[ ${hit##*:} == \"app/* ]] && fail "$hit: the core includes nothing from app/"
    done < <(includes "$folder")
done

# The work itself needs no window: only the dialogs build on the Qt layer.
for folder in backup drives; do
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
    [[ ${hit##*:} == \"framework/* ]] && fail "$hit: platform/ includes nothing from framework/"
done < <(includes platform)

if [ "$failures" -ne 0 ]; then
    echo "$failures include(s) above their layer"
    exit 1
fi
echo "every include runs down its layers"
