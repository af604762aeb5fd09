// The shared library's own translation unit.  The modules are linked in whole;
// only functions marked VQE_EXPORT are visible to callers.
