# Sourced by run.sh: the locale the program starts in. A locale the user has set (LC_ALL, any
# LC_* or LANG) is left alone; with none at all, Russian, the language the program speaks,
# when it is installed, else C.UTF-8.
verdano_choose_locale()
{
    local name
    for name in LC_ALL LANG $(compgen -e LC_); do
        [ -n "${!name:-}" ] && return 0
    done
    local russian
    russian=$(locale -a 2>/dev/null | grep -ixE 'ru_RU\.utf-?8' | head -n 1 || true)
    export LANG=${russian:-C.UTF-8}
}
verdano_choose_locale
