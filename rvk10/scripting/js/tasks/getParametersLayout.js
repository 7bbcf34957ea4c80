// The layout of the register's settings for a settings screen.
function execute(task) {
    Rvk.setParam(Rvk.LIBRVK_PARAM_MAPPING_KEY, 'GuiParametersMapping');
    if (Rvk.utilMapping() < 0)
        return Rvk.error();
    return Rvk.ok(JSON.parse(Rvk.getParamString(Rvk.LIBRVK_PARAM_MAPPING_VALUE)));
}
