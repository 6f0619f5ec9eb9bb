// What Open asks of the process's rejected-password cache, by the device
// name exactly as the host passed it. Each call reads the cache under the
// module lock (so VXFinalize cannot destroy it meanwhile) and holds the
// cache's own lock across its lookup, comparison and change, so that a
// concurrent Open under the same name never frees a copy this one reads.
// Without a cache (before initialisation, after VXFinalize, or when it could
// not be made) nothing is refused and nothing is kept.
#pragma once

// true when password is the one last rejected under name: the token is not
// to be asked. A different rejected password under that name is forgotten
// (the token is asked again), and false answered.
bool RefuseRejectedPassword(const char* name, const char* password);

// Forgets the password rejected under name, if any (a formatting Open).
void ForgetRejectedPassword(const char* name);

// Keeps a copy of password as the one rejected under name, unless an entry
// for the name's key exists already. Throws std::bad_alloc when the copy or
// the entry cannot be made (the cache unchanged, nothing leaked).
void RememberRejectedPassword(const char* name, const char* password);
