// Which drop-down menu is open: at most one, named in state.menuOpen ('tuneKey',
// 'pitch', 'margin', 'preset' or null). The one writer of that field.
export function createMenus(state, render) {
  return {
    isOpen: (name) => state.menuOpen === name,
    toggle(name) {
      state.menuOpen = state.menuOpen === name ? null : name;
      render();
    },
    // Closes the named menu if it is open, or any menu without a name.
    close(name) {
      if (state.menuOpen == null || (name !== undefined && state.menuOpen !== name)) return;
      state.menuOpen = null;
      render();
    },
  };
}
