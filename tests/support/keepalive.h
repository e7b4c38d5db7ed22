#pragma once

#include <QList>

// Definition trees live as long as the process and are never freed. A test keeps
// the roots it builds reachable here, so LeakSanitizer does not report them.
template<typename T>
T* keepAlive(T* root)
{
    static auto* kept = new QList<const void*>; // never destroyed: stays reachable at exit
    kept->append(root);
    return root;
}
