// In the page, durable means stored in IndexedDB: a flush (fsync) of a file or folder on a
// mounted IndexedDB file system writes that file system through. The store writes a temporary
// file, flushes it, renames it over the old one and flushes the folder, all within one frame, so
// every write-through sees whole files only; IndexedDB applies each one in one transaction.
mergeInto(LibraryManager.library, {
  fd_sync__deps: ['$FS', '$IDBFS'],
  fd_sync: function(fd) {
    var stream = FS.getStream(fd);
    if (!stream) return {{{ cDefine('EBADF') }}};
    var mount = stream.node.mount;
    if (mount.type.syncfs && Module['ironwakeWriteThrough']) Module['ironwakeWriteThrough'](mount);
    return 0;
  },
});
